// Whether the microphone should be open, from everything that can close it.
import type { VoiceActivationMode } from '../../foundation/settings/settingsStore';

export interface MicrophoneInputs {
  isDeafened: boolean;
  manualMutePreference: boolean;
  serverMuted: boolean;
  voiceActivationMode: VoiceActivationMode;
  pushToTalkPressed: boolean;
}

export function desiredMicrophoneEnabled(inputs: MicrophoneInputs): boolean {
  if (inputs.isDeafened || inputs.manualMutePreference || inputs.serverMuted) return false;
  return inputs.voiceActivationMode === 'push-to-talk' ? inputs.pushToTalkPressed : true;
}
