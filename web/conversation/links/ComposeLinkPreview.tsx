import { XIcon } from "lucide-react";
import { findUrls, videoId } from "../links";
import { LinkPreviewCard } from "./LinkPreviewCard";
import { useLinkPreview } from "./useLinkPreview";

const NAMED_HOST = /^[^/]+\.[a-z]{2,}$/i;

/** The composer's link to preview: the first link of the settled text on a named host, not dismissed. */
export function linkToPreview(settled: string, dismissed: ReadonlySet<string>, inlineMedia: boolean): string | null {
  if (!inlineMedia) return null;
  const url = findUrls(settled).find((found) => NAMED_HOST.test(new URL(found).host));
  return url === undefined || dismissed.has(url) ? null : url;
}

/** What the first link will look like; only a preview, the sent message makes its own. */
export function ComposeLinkPreview({ url, onRemove }: { url: string; onRemove: (url: string) => void }) {
  const preview = useLinkPreview(url);
  if (!preview && !videoId(url)) return null;
  return (
    <div className="bv-compose-unfurl" role="group" aria-label="Link preview">
      <LinkPreviewCard url={url} />
      <button type="button" className="bv-compose-unfurl-x" aria-label="Remove the preview" title="Remove the preview" onClick={() => onRemove(url)}>
        <XIcon aria-hidden="true" />
      </button>
    </div>
  );
}
