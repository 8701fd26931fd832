// Entry of the stand-alone gallery page (served by the dev server at
// /ui/demo/index.html); the app's own entry never loads it.
import { createRoot } from "react-dom/client";
import { bootTheme } from "../theme";
import { toast, ToastHost } from "../toast";
import { Gallery } from "./Gallery";
import "../base.css";

bootTheme();
// ?density=compact shows the compact density, as the chat root sets it.
const density = new URLSearchParams(location.search).get("density");
if (density) document.documentElement.setAttribute("data-density", density);
const palette = new URLSearchParams(location.search).get("palette");
if (palette) {
  void import("../theme").then(({ setTheme }) => setTheme(palette));
}

// ?toasts shows one toast of each kind, for screenshots.
if (new URLSearchParams(location.search).has("toasts")) {
  setTimeout(() => {
    toast.success("Signed in as ana@torvane.dev", { description: "Welcome back.", duration: Infinity });
    toast.error("Could not reach Torvane. Check your connection.", { duration: Infinity });
    toast.heavy("Files up to 500 MB.", { duration: Infinity });
  }, 300);
}

createRoot(document.getElementById("root")!).render(
  <>
    <Gallery />
    <ToastHost />
  </>,
);
