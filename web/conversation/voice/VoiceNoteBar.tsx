import { MicIcon, Trash2Icon } from "lucide-react";
import { Button } from "../../ui/primitives/button";
import { litCells, METER_CELLS, voiceBarTime } from "../voiceNote";
import type { VoiceControls } from "./useVoiceRecorder";
import "./voice.css";

/** The composer's voice note bar: asking, the time and the meter while recording, or what went wrong. */
export function VoiceNoteBar({ voice }: { voice: VoiceControls }) {
  const { state } = voice;
  if (state.phase === "idle") return null;
  if (state.phase === "error") {
    return (
      <div className="bv-voice" role="alert" data-error="">
        <MicIcon aria-hidden="true" />
        <span className="bv-voice-text">{state.message}</span>
        <Button variant="outline" size="xs" onClick={voice.dismiss}>
          OK
        </Button>
      </div>
    );
  }
  const recording = state.phase === "recording";
  const time = voiceBarTime(state.phase, voice.elapsed);
  const lit = litCells(voice.level);
  return (
    <div className="bv-voice" role="status" aria-label="Recording a voice note">
      <span className="bv-voice-light" data-on={recording ? "" : undefined} />
      <span className="bv-voice-time" data-ending={time.ending ? "" : undefined}>
        {time.text}
      </span>
      <span className="bv-voice-level" aria-hidden="true">
        {Array.from({ length: METER_CELLS }, (_, i) => (
          <span key={i} data-on={i < lit ? "" : undefined} />
        ))}
      </span>
      <Button variant="ghost" size="icon-xs" aria-label="Discard the voice note" title="Discard the voice note" onClick={voice.discard}>
        <Trash2Icon aria-hidden="true" />
      </Button>
      <Button size="xs" aria-label="Stop recording" disabled={!recording} onClick={voice.stop}>
        Done
      </Button>
    </div>
  );
}
