import { useEffect, useState } from "react";
import type { LinkPreview } from "../../core/records";
import { useRowServices } from "../../core/useRow";
import { previewOf } from "./linkPreviewCache";

/** The preview of `url`: undefined while it is asked for (also right after the URL changes), then the answer. */
export function useLinkPreview(url: string): LinkPreview | null | undefined {
  const { api } = useRowServices();
  const [held, setHeld] = useState<{ url: string; preview: LinkPreview | null } | null>(null);

  useEffect(() => {
    let current = true;
    void previewOf(url, (u) => api.linkPreview(u)).then((preview) => {
      if (current) setHeld({ url, preview });
    });
    return () => {
      current = false;
    };
  }, [url, api]);

  return held && held.url === url ? held.preview : undefined;
}
