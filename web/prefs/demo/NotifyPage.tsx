// The notification views as the chat places them: the banner at the top, the
// "Desktop notifications" row, and the shortcuts sheet on MOD+/.
import { useEffect, useState } from "react";
import { NotifyBanner } from "../NotifyBanner";
import { NotifyCard } from "../NotifyCard";
import { ShortcutsSheet } from "../ShortcutsSheet";
import { useSound } from "../useSound";

export function NotifyPage() {
  const sound = useSound();
  const [sheet, setSheet] = useState(false);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && e.key === "/") {
        e.preventDefault();
        setSheet(true);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
  return (
    <main style={{ padding: 24, maxWidth: 720, display: "grid", gap: 16 }}>
      <NotifyBanner />
      <NotifyCard sound={sound} />
      <ShortcutsSheet open={sheet} onOpenChange={setSheet} />
    </main>
  );
}
