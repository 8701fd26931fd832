export function readRepoFile(path: string): Uint8Array;
export function listRepoDir(path: string): string[];
export function inflate(data: Uint8Array): Uint8Array;
export function buildScenes(): Record<string, Uint8Array>;
export function buildEmojiPicture(name: string): Uint8Array;
