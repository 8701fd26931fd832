import type { Message } from "../../core/records";
import { useRowSelect } from "../../core/useRow";
import { prefFlag } from "../../prefs/preferences";
import { findUrls } from "../links";
import { LinkPreviewCard } from "./LinkPreviewCard";

/** The most links of one message that get a card. */
export const PREVIEWS_PER_MESSAGE = 3;

/** Cards for the first links of a message's text, unless inline media are off. */
export function MessagePreviews({ m }: { m: Message }) {
  const urls = findUrls(m.body ?? "").slice(0, PREVIEWS_PER_MESSAGE);
  // Most rows have no link: only those that do follow the preference.
  return urls.length === 0 ? null : <PreviewCards urls={urls} />;
}

function PreviewCards({ urls }: { urls: readonly string[] }) {
  const inline = useRowSelect((s) => prefFlag(s.prefs?.prefs ?? {}, "messages", "inlineMedia"));
  if (!inline) return null;
  return (
    <div className="bv-unfurls">
      {urls.map((url) => (
        <LinkPreviewCard key={url} url={url} />
      ))}
    </div>
  );
}
