// A voice session on a fake room with recorded toasts, for tests of what the session does in a room.
import type { LocalAudioTrack } from 'livekit-client';
import type { VoiceJoinGrant } from '../../account/records';
import { translate } from '../../foundation/i18n';
import { createVoiceSession } from '../session/voiceSession';
import { useVoiceStore } from '../voiceStore';
import { fakeMicrophoneTrack, FakeRoom } from './fakeRoom';

export interface Toast {
  type: 'info' | 'error' | 'success';
  text: string;
}

export function sessionOnFakeRoom(
  options: { grant?: Partial<VoiceJoinGrant>; supported?: boolean; capture?: () => Promise<LocalAudioTrack> } = {},
) {
  const room = new FakeRoom();
  const toasts: Toast[] = [];
  const grant: VoiceJoinGrant = {
    token: 'token',
    url: 'ws://127.0.0.1:7880',
    participants: [],
    canPublishMicrophone: true,
    canShareScreen: true,
    ...options.grant,
  };
  const session = createVoiceSession({
    store: useVoiceStore,
    settings: () => ({
      micDeviceId: null,
      outputDeviceId: null,
      voiceActivationMode: 'open-mic',
      localMutedUsersByServer: {},
      memberVolumesByServer: {},
      noiseSuppressionEnabled: false,
    }),
    serverOfChannel: () => 'server-1',
    isServerMuted: () => false,
    currentUser: () => ({ id: 'me', avatarUrl: null }),
    api: {
      channel: { join: async () => grant, leave: async () => undefined },
      conversation: { join: async () => ({ ...grant, canShareScreen: false }), leave: async () => undefined },
      conversationParticipants: async () => [],
      pingConversation: async () => undefined,
    },
    createRoom: () => room.asRoom(),
    captureMicrophone: options.capture ?? (async () => fakeMicrophoneTrack()),
    notices: {
      info: (text) => void toasts.push({ type: 'info', text }),
      error: (text) => void toasts.push({ type: 'error', text }),
      success: (text) => void toasts.push({ type: 'success', text }),
    },
    translate: (key, values) => translate('en', key, values),
    warn: () => undefined,
    connectTimeoutMs: 50,
    webAudioMix: true,
    isScreenShareSupported: () => options.supported ?? true,
    // Noise suppression stays off here; the raw capture is published.
    noiseSuppressor: { attachNoiseSuppression: async (stream) => stream, teardownNoiseSuppression: () => undefined },
    createStream: (tracks) => ({ getAudioTracks: () => tracks }) as unknown as MediaStream,
  });
  return { session, room, toasts };
}
