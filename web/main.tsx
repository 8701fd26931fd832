import { createRoot } from "react-dom/client";
import { App } from "./shell/App";
import "./ui/base.css";

createRoot(document.getElementById("root")!).render(<App />);
