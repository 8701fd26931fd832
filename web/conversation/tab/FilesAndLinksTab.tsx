import { ExternalLinkIcon, LoaderCircleIcon } from "lucide-react";
import { failureMessage } from "../../shell/people/openDm";
import { useCallback, useEffect, useRef, useState } from "react";
import { openExternal } from "../../core/host";
import { own } from "../../core/idMap";
import { mediaUrl } from "../../core/media";
import type { FilesPage, LinkEntry, LinksPage, Message } from "../../core/records";
import { useChat } from "../../core/useChat";
import { Avatar } from "../../shell/people/Avatar";
import { LoadMore } from "../../shell/lists/LoadMore";
import { Spinner } from "../../shell/lists/Spinner";
import { MascotView } from "../../ui/brand/MascotView";
import { Button } from "../../ui/primitives/button";
import { ToggleGroup, ToggleGroupItem } from "../../ui/primitives/controls";
import { fileKind, isPlayableVideo, KIND_LABELS } from "../fileKinds";
import { FileIcon } from "../files/FileIcon";
import { FileViewer, type ShownFile } from "../files/FileViewer";
import { usePlayableSource } from "../files/usePlayableSource";
import { LinkPreviewCard } from "../links/LinkPreviewCard";
import { displayName, formatSize, relativeTime } from "../markup/formats";
import { useTabData } from "../useTabData";
import "./tab.css";

const MORE_FAILED = "Could not load more.";
/** At most this many people per look-up of missing senders. */
const PEOPLE_PER_LOOKUP = 100;

function Loading() {
  return (
    <p className="bv-tab-loading">
      <LoaderCircleIcon className="bv-spin" aria-hidden="true" /> Loading
    </p>
  );
}

/**
 * A video tile's still at 0.5 s, from the source the inline players use
 * (bounded the same). The kind icon shows while it loads and stays for a
 * video that cannot be read or played.
 */
function TileVideo({ src, file }: { src: string; file: ShownFile }) {
  const playable = usePlayableSource(src, file.size, true);
  const [failed, setFailed] = useState(false);
  if (failed || playable.failed || !playable.url) return <FileIcon name={file.name} />;
  return <video src={`${playable.url}#t=0.5`} muted preload="metadata" onError={() => setFailed(true)} />;
}

/** One file of the tab: a thumbnail, its name and a line about it; a click opens the viewer. */
export function FileTile({ m, onOpen }: { m: Message; onOpen: (file: ShownFile) => void }) {
  const { state, api } = useChat();
  if (!m.file) return null;
  const file: ShownFile = { path: api.filePath(m.file.url), name: m.file.name, size: m.file.size };
  const kind = fileKind(file.name);
  const src = mediaUrl(file.path);
  const sender = own(state.people, m.senderId)?.name ?? m.sender?.name ?? "Someone";
  return (
    <button type="button" className="bv-tile" data-kind={kind} onClick={() => onOpen(file)}>
      <span className="bv-tile-thumb">
        {kind === "image" ? (
          <img src={src} alt="" loading="lazy" />
        ) : kind === "video" && isPlayableVideo(file.name) ? (
          <TileVideo src={src} file={file} />
        ) : (
          <FileIcon name={file.name} />
        )}
      </span>
      <span className="bv-tile-name">{file.name}</span>
      <span className="bv-tile-meta">
        {[KIND_LABELS[kind], formatSize(file.size), displayName(sender), relativeTime(m.createdAt)].join(" · ")}
      </span>
    </button>
  );
}

function FilesList({ channelId, page }: { channelId: string; page: { data: FilesPage | undefined; error: string | null } }) {
  const { api } = useChat();
  const [older, setOlder] = useState<Message[]>([]);
  const [olderMore, setOlderMore] = useState<boolean | null>(null);
  const [loading, setLoading] = useState(false);
  const [moreError, setMoreError] = useState<string | null>(null);
  const [viewing, setViewing] = useState<ShownFile | null>(null);

  // A new first page drops the pages appended to the old one.
  useEffect(() => {
    setOlder([]);
    setOlderMore(null);
    setMoreError(null);
  }, [page.data]);

  if (page.error && !page.data) return <p className="bv-tab-error">{page.error}</p>;
  if (!page.data) return <Loading />;
  const files = [...page.data.files, ...older];
  const hasMore = olderMore ?? page.data.hasMore;
  if (files.length === 0) {
    return (
      <div className="bv-tab-empty">
        <MascotView mood="shrug" className="bv-empty-mascot" />
        <p className="bv-empty-title">No files yet</p>
        <p className="bv-empty-text">Pictures, videos, documents and anything else shared here will be listed here.</p>
      </div>
    );
  }
  const more = () => {
    if (loading) return;
    setLoading(true);
    setMoreError(null);
    api.files(channelId, files[files.length - 1].id).then(
      (next) => {
        setOlder((held) => [...held, ...next.files]);
        setOlderMore(next.hasMore);
        setLoading(false);
      },
      (failure: unknown) => {
        setMoreError(failureMessage(failure, MORE_FAILED));
        setLoading(false);
      },
    );
  };
  return (
    <>
      <div className="bv-tiles">
        {files.map((m) => (
          <FileTile key={m.id} m={m} onOpen={setViewing} />
        ))}
      </div>
      {moreError && <p className="bv-tab-error">{moreError}</p>}
      {hasMore && (
        <Button variant="outline" size="sm" className="bv-tab-more" onClick={more} disabled={loading}>
          {loading && <Spinner />}
          Older files
        </Button>
      )}
      {viewing && <FileViewer file={viewing} open onOpenChange={(open) => !open && setViewing(null)} />}
    </>
  );
}

function LinksList({ channelId, page, onJump }: { channelId: string; page: { data: LinksPage | undefined; error: string | null }; onJump: (id: string) => void }) {
  const { state, api, dispatch } = useChat();
  const [older, setOlder] = useState<LinkEntry[]>([]);
  const [cursor, setCursor] = useState<string | null | undefined>(undefined);
  const [loading, setLoading] = useState(false);
  const asked = useRef(new Set<string>());

  useEffect(() => {
    setOlder([]);
    setCursor(undefined);
  }, [page.data]);

  const all = page.data ? [...page.data.links, ...older] : [];
  const seen = new Set<string>();
  const links = all.filter((link) => !seen.has(link.url) && !!seen.add(link.url));

  // Senders not in the store yet are looked up once.
  const missing = [...new Set(links.map((l) => l.senderId))].filter((id) => !own(state.people, id) && !asked.current.has(id));
  const missingKey = missing.join(",");
  useEffect(() => {
    if (missingKey === "") return;
    const ids = missingKey.split(",").slice(0, PEOPLE_PER_LOOKUP);
    ids.forEach((id) => asked.current.add(id));
    api.peoplePage({ ids }).then(
      (found) => dispatch({ type: "people", people: found.items }),
      () => undefined,
    );
  }, [missingKey, api, dispatch]);

  const next = cursor === undefined ? (page.data?.nextBefore ?? null) : cursor;
  const more = useCallback(() => {
    if (loading || !next) return;
    setLoading(true);
    return api.linksPage(channelId, next).then(
      (answer) => {
        setOlder((held) => [...held, ...answer.links]);
        setCursor(answer.nextBefore);
        setLoading(false);
        return true;
      },
      () => {
        setLoading(false);
        return false;
      },
    );
  }, [api, channelId, loading, next]);

  if (page.error && !page.data) return <p className="bv-tab-error">{page.error}</p>;
  if (!page.data) return <Loading />;
  if (links.length === 0) {
    return (
      <div className="bv-tab-empty">
        <MascotView mood="search" className="bv-empty-mascot" />
        <p className="bv-empty-title">No links yet</p>
        <p className="bv-empty-text">Every link written in this conversation will be collected here.</p>
      </div>
    );
  }
  return (
    <ul className="bv-linklist">
      {links.map((link) => {
        const sender = own(state.people, link.senderId);
        return (
          <li key={link.url} className="bv-linklist-item">
            <LinkPreviewCard url={link.url} compact />
            <div className="bv-linklist-foot">
              <Avatar person={sender} name={sender?.name} size={18} />
              <span className="bv-linklist-who">
                {sender ? displayName(sender.name) : "Someone"} · {relativeTime(link.createdAt)}
              </span>
              <Button variant="ghost" size="xs" onClick={() => onJump(link.messageId)}>
                View message
              </Button>
              <Button variant="ghost" size="icon-xs" aria-label="Open link" title="Open link" onClick={() => void openExternal(link.url)}>
                <ExternalLinkIcon aria-hidden="true" />
              </Button>
            </div>
          </li>
        );
      })}
      {next && (
        <li>
          <LoadMore onMore={more} loading={loading} />
        </li>
      )}
    </ul>
  );
}

function countLabel(shown: number | undefined, more: boolean): string {
  return shown === undefined ? "" : `· ${shown}${more ? "+" : ""}`;
}

/** The conversation's files as tiles and its links as compact cards. */
export function FilesAndLinksTab({ channelId, onJump }: { channelId: string; onJump: (messageId: string) => void }) {
  const { api } = useChat();
  const [view, setView] = useState<"files" | "links">("files");
  const files = useTabData(channelId, useCallback((id: string) => api.files(id), [api]));
  const links = useTabData(channelId, useCallback((id: string) => api.linksPage(id), [api]));
  const linkCount = links.data ? new Set(links.data.links.map((l) => l.url)).size : undefined;
  return (
    <div className="bv-tab-pane bv-files-tab">
      <ToggleGroup type="single" size="sm" variant="outline" value={view} onValueChange={(v) => v && setView(v as "files" | "links")}>
        <ToggleGroupItem value="files"> Files {countLabel(files.data?.files.length, !!files.data?.hasMore)}</ToggleGroupItem>
        <ToggleGroupItem value="links"> Links {countLabel(linkCount, !!links.data?.nextBefore)}</ToggleGroupItem>
      </ToggleGroup>
      {view === "files" ? <FilesList channelId={channelId} page={files} /> : <LinksList channelId={channelId} page={links} onJump={onJump} />}
    </div>
  );
}
