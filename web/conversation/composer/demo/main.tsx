// Entry of the composer's test page, for end-to-end checks against the
// stand-in in the real web view; the app's own entry never loads it.
import { createRoot } from "react-dom/client";
import { applyPalette, bootTheme, knownTheme } from "../../../ui/theme";
import { ComposerPage } from "./ComposerPage";
import "../../../ui/base.css";

bootTheme();
const params = new URLSearchParams(location.search);
const palette = params.get("palette");
// Applied without storing it, so the next view is in its usual palette.
if (palette) applyPalette(knownTheme(palette));

createRoot(document.getElementById("root")!).render(
  <ComposerPage workspaceId={params.get("ws") ?? "ws-harbour"} me={params.get("me") ?? "u-ana"} start={params.get("channel") ?? "c-general"} />,
);
