import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { pageVoiceEnvironment, VoiceRecorder, type VoiceEnvironment, type VoicePhase } from "./voiceRecording";

export type VoiceControls = {
  state: VoicePhase;
  level: number;
  elapsed: number;
  start: () => void;
  stop: () => void;
  discard: () => void;
  dismiss: () => void;
};

/** A voice note recorder for the composer; the finished file goes to `onFile`. */
export function useVoiceRecorder(onFile: (file: File) => void, env?: VoiceEnvironment): VoiceControls {
  const onFileRef = useRef(onFile);
  onFileRef.current = onFile;
  const [recorder] = useState(() => new VoiceRecorder(env ?? pageVoiceEnvironment(), (file) => onFileRef.current(file)));
  const snapshot = useSyncExternalStore(
    (l) => recorder.subscribe(l),
    () => recorder.get(),
  );
  // A composer that goes away takes its recording with it.
  useEffect(() => () => recorder.discard(), [recorder]);
  return {
    ...snapshot,
    start: () => recorder.start(),
    stop: () => recorder.stop(),
    discard: () => recorder.discard(),
    dismiss: () => recorder.dismiss(),
  };
}
