// Entry of the stand-alone page of time and sum checks, for end-to-end
// checks in the real web view; the app's own entry never loads it.
import { createRoot } from "react-dom/client";
import { bootTheme } from "../../ui/theme";
import { HelpersPage } from "./HelpersPage";
import "../../ui/base.css";

bootTheme();
createRoot(document.getElementById("root")!).render(<HelpersPage />);
