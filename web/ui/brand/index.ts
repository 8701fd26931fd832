export * from "./moods";
export * from "./emoji";
export { loadRive, RIVE_WASM_URL, MASCOT_SCENES, FRAME_SCENES, EMOJI_SCENE, type RiveRuntime } from "./rive";
export { MascotView, STILL_POSE_MS, type MascotViewProps } from "./MascotView";
export { BrandEmoji, VISIBLE_MARGIN_PX, DEFAULT_EMOJI_SIZE, type BrandEmojiProps } from "./BrandEmoji";
export { AvatarFrame, frameLevel, MAX_LEVEL, type AvatarFrameProps } from "./AvatarFrame";
export { emojiRenderers, sizeClassOf, backingPixels, EmojiRendererPool, type SizeClass } from "./emojiRenderers";
export { prefersReducedMotion } from "../motion";
