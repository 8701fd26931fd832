// Entry of the stand-alone rich text field page, for end-to-end checks of
// editing in the real web view; the app's own entry never loads it.
import { createRoot } from "react-dom/client";
import { applyPalette, bootTheme, knownTheme } from "../../../ui/theme";
import { RichInputPage } from "./RichInputPage";
import "../../../ui/base.css";

bootTheme();
const params = new URLSearchParams(location.search);
const palette = params.get("palette");
// Applied without storing it, so the next view is in its usual palette.
if (palette) applyPalette(knownTheme(palette));

createRoot(document.getElementById("root")!).render(<RichInputPage initial={params.get("value") ?? ""} />);
