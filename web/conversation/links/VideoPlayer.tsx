import { useEffect, useState } from "react";
import { appEnvironment } from "../../core/host";

/** The release host's page that embeds the platform's player. */
export const EMBED_PATH = "/releases/velmo/embed/youtube.html";

/** The embed page's address for a video id on the release host. */
export function embedUrl(origin: string, id: string): string {
  return `${origin}${EMBED_PATH}?v=${encodeURIComponent(id)}`;
}

/** The video's player, in a frame of the release host's embed page. */
export function VideoPlayer({ id, tall, title }: { id: string; tall: boolean; title: string }) {
  const [origin, setOrigin] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    appEnvironment().then(
      (env) => current && setOrigin(env.siteOrigin),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, []);
  return (
    <div className="bv-unfurl-player" data-tall={tall ? "" : undefined}>
      {origin !== null && (
        <iframe
          src={embedUrl(origin, id)}
          title={title}
          allow="autoplay; encrypted-media; picture-in-picture; fullscreen"
          allowFullScreen
          referrerPolicy="strict-origin-when-cross-origin"
        />
      )}
    </div>
  );
}
