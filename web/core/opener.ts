// Loaded on first use: hands a URL to the system's handler through the opener plug-in.
import { invoke } from "./bridge";

export async function openUrl(url: string): Promise<void> {
  await invoke("plugin:opener|open_url", { url });
}
