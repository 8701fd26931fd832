import { ExternalLinkIcon, PlayIcon } from "lucide-react";
import { useState } from "react";
import { openExternal } from "../../core/host";
import { videoId } from "../links";
import { useLinkPreview } from "./useLinkPreview";
import { VideoPlayer } from "./VideoPlayer";
import "./links.css";

const THUMBNAIL_HOST = "https://i.ytimg.com";

function hostOf(url: string): string {
  try {
    return new URL(url).host.replace(/^www\./, "");
  } catch {
    return url;
  }
}

/** The platform's still of a video. */
export function videoThumbnail(id: string): string {
  return `${THUMBNAIL_HOST}/vi/${id}/hqdefault.jpg`;
}

/** A link's card from the service's preview: compact in lists, full under messages. */
export function LinkPreviewCard({ url, compact = false }: { url: string; compact?: boolean }) {
  const host = hostOf(url);
  const video = videoId(url);
  const preview = useLinkPreview(url);
  const [playing, setPlaying] = useState(false);
  // A picture that fails hides itself, in either card.
  const [pictureFailed, setPictureFailed] = useState(false);
  const [iconFailed, setIconFailed] = useState(false);

  if (compact && preview === undefined) {
    return (
      <div className="bv-unfurl" data-compact="">
        <span className="bv-unfurl-site">{host}</span>
        <span className="bv-unfurl-url">{url}</span>
      </div>
    );
  }
  if (!compact && !preview && !video) return null;

  // Only pictures over https: nothing of the page's own may load in the app.
  const picture = preview?.image?.startsWith("https://") ? preview.image : video ? videoThumbnail(video.id) : null;
  const title = preview?.title || (video ? "YouTube video" : url);
  const site = preview?.siteName || host;
  const line = preview?.author || preview?.description;
  const open = () => void openExternal(url);

  if (compact) {
    return (
      <button type="button" className="bv-unfurl" data-compact="" onClick={open}>
        <span className="bv-unfurl-body">
          <span className="bv-unfurl-site">{site}</span>
          <b className="bv-unfurl-title">{title}</b>
          {line && <span className="bv-unfurl-text">{line}</span>}
        </span>
        {picture && !pictureFailed && (
          <img
            className="bv-unfurl-thumb"
            src={picture}
            alt=""
            loading="lazy"
            referrerPolicy="no-referrer"
            onError={() => setPictureFailed(true)}
          />
        )}
      </button>
    );
  }

  return (
    <div className="bv-unfurl" data-full="" data-video={video ? "" : undefined}>
      <button type="button" className="bv-unfurl-head" onClick={open}>
        <b className="bv-unfurl-title">{title}</b>
        {preview?.author && <span className="bv-unfurl-author">{preview.author}</span>}
        {preview?.description && <span className="bv-unfurl-text">{preview.description}</span>}
        <span className="bv-unfurl-site">
          {!iconFailed && (
            <img
              className="bv-unfurl-favicon"
              src={`https://${host}/favicon.ico`}
              alt=""
              referrerPolicy="no-referrer"
              onError={() => setIconFailed(true)}
            />
          )}
          {site}
        </span>
      </button>
      {video && playing ? (
        <VideoPlayer id={video.id} tall={video.tall} title={title} />
      ) : (
        picture &&
        !pictureFailed && (
          <div className="bv-unfurl-hero" data-tall={video?.tall ? "" : undefined}>
            <img src={picture} alt="" loading="lazy" referrerPolicy="no-referrer" onError={() => setPictureFailed(true)} />
            {video && (
              <div className="bv-unfurl-controls">
                <button type="button" className="bv-unfurl-play" aria-label={`Play ${title}`} onClick={() => setPlaying(true)}>
                  <PlayIcon aria-hidden="true" />
                </button>
                <button type="button" className="bv-unfurl-open" onClick={open}>
                  <ExternalLinkIcon aria-hidden="true" /> Open on YouTube
                </button>
              </div>
            )}
          </div>
        )
      )}
    </div>
  );
}
