// Entry of the stand-alone message-text page, for end-to-end checks in the
// real web view; the app's own entry never loads it.
import { createRoot } from "react-dom/client";
import { applyPalette, bootTheme, knownTheme } from "../../../ui/theme";
import { ToastHost } from "../../../ui/toast";
import { MarkupPage } from "./MarkupPage";
import "../../../ui/base.css";

bootTheme();
const params = new URLSearchParams(location.search);
const palette = params.get("palette");
// Applied without storing it, so the next view is in its usual palette.
if (palette) applyPalette(knownTheme(palette));

createRoot(document.getElementById("root")!).render(
  <>
    <MarkupPage view={params.get("view") ?? "tricky"} />
    <ToastHost />
  </>,
);
