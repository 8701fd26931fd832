import { createRoot } from "react-dom/client";
import { App } from "./shell/start/App";
import { bootTheme } from "./ui/theme";
import { ToastHost } from "./ui/toast";
import "./ui/base.css";

// The stored palette goes on the page before anything is drawn.
bootTheme();

createRoot(document.getElementById("root")!).render(
  <>
    <App />
    <ToastHost />
  </>,
);
