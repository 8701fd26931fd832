// Entry of the stand-alone notifications page, for end-to-end checks of the
// banner, the preference row and the shortcuts sheet in the real web view,
// against the real host; the app's own entry never loads it.
import { createRoot } from "react-dom/client";
import { applyPalette, bootTheme, knownTheme } from "../../ui/theme";
import { ToastHost } from "../../ui/toast";
import { NotifyPage } from "./NotifyPage";
import "../../ui/base.css";

bootTheme();
const palette = new URLSearchParams(location.search).get("palette");
// Applied without storing it, so the next view is in its usual palette.
if (palette) applyPalette(knownTheme(palette));

createRoot(document.getElementById("root")!).render(
  <>
    <NotifyPage />
    <ToastHost />
  </>,
);
