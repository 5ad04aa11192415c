// A voice session on a fake room with recorded toasts, for tests of what the session does in a room.
import type { LocalAudioTrack } from 'livekit-client';
import type { VoiceJoinGrant } from '../../account/records';
import { translate } from '../../foundation/i18n';
import { createVoiceSession } from '../session/voiceSession';
import { useVoiceStore } from '../voiceStore';
import { fakeMicrophoneTrack, FakeRoom } from './fakeRoom';

export interface Toast {
  type: 'info' | 'error' | 'success' | 'offer';
  text: string;
  action?: { label: string; run(): void };
}

/** What the service and the media server do on the next joins: refuse the grant, or let the room hang. */
export interface MediaControl {
  refuseJoins: boolean;
  connectBehaviour: 'ok' | 'hang' | 'refuse';
}

export function sessionOnFakeRoom(
  options: { grant?: Partial<VoiceJoinGrant>; supported?: boolean; capture?: () => Promise<LocalAudioTrack> } = {},
) {
  const room = new FakeRoom();
  // The first join gets `room`; every later one (a rejoin) a room of its own.
  const rooms: FakeRoom[] = [];
  const media: MediaControl = { refuseJoins: false, connectBehaviour: 'ok' };
  const joins: string[] = [];
  const leaves: string[] = [];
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
      channel: {
        join: async (id) => {
          joins.push(id);
          if (media.refuseJoins) throw new Error('503 voice.media_server_unavailable');
          return grant;
        },
        leave: async (id) => void leaves.push(id),
      },
      conversation: { join: async () => ({ ...grant, canShareScreen: false }), leave: async () => undefined },
      conversationParticipants: async () => [],
      pingConversation: async () => undefined,
    },
    createRoom: () => {
      const next = rooms.length === 0 ? room : new FakeRoom(media.connectBehaviour);
      rooms.push(next);
      return next.asRoom();
    },
    captureMicrophone: options.capture ?? (async () => fakeMicrophoneTrack()),
    notices: {
      info: (text) => void toasts.push({ type: 'info', text }),
      error: (text) => void toasts.push({ type: 'error', text }),
      success: (text) => void toasts.push({ type: 'success', text }),
      offer: (text, action) => void toasts.push({ type: 'offer', text, action }),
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
  return { session, room, rooms, media, joins, leaves, toasts, latestRoom: () => rooms[rooms.length - 1] ?? room };
}
