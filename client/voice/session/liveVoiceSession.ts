// The voice session wired to the real stores, the service and the media library. This module (and
// with it livekit-client) loads on the first join only, so the sign-in bundle stays small.
import { createLocalAudioTrack, Room } from 'livekit-client';
import { channelVoiceApi, conversationApi } from '../../account/api';
import { useAuthStore } from '../../account/session';
import { t } from '../../foundation/i18n';
import { useSettingsStore } from '../../foundation/settings/settingsStore';
import { useToastStore } from '../../ui/toasts/toastStore';
import { createNoiseSuppressionGraph, RNNOISE_WORKLET_PATH } from '../noise/noiseSuppressionGraph';
import { loadDenoiser } from '../noise/rnnoiseDenoiser';
import { serverOfChannel, voiceCommunity } from '../voiceCommunity';
import { useVoiceStore } from '../voiceStore';
import { createVoiceSession } from './voiceSession';

// Long enough for a slow first connect on a loaded machine, short enough that an unreachable
// media server ends in the failure toast rather than an endless "Connecting...".
const CONNECT_TIMEOUT_MS = 15000;

/**
 * Web-audio mixing gives per-person gain above 100 %, but output-device switching then needs
 * AudioContext.setSinkId (Chrome 110 and later; the host's engine has it): use it only where that
 * exists, so an older engine keeps output switching at gains capped to 100 %.
 */
function supportsWebAudioMix(): boolean {
  return typeof AudioContext !== 'undefined' && 'setSinkId' in AudioContext.prototype;
}

const noiseSuppressor = createNoiseSuppressionGraph({
  enabled: () => useSettingsStore.getState().noiseSuppressionEnabled,
  loadDenoiser,
  createAudioContext: (options) => new AudioContext(options),
  createWorkletNode: (context, name, options) => new AudioWorkletNode(context, name, options),
  // From the build's root on the document's origin (the host's scheme or the service), so a
  // document opened at a deeper address, such as a web invite link, finds it too.
  workletUrl: new URL(`${import.meta.env.BASE_URL}${RNNOISE_WORKLET_PATH}`, document.baseURI).href,
  warn: (message, error) => console.warn(message, error),
});

export const voiceSession = createVoiceSession({
  store: useVoiceStore,
  settings: () => useSettingsStore.getState(),
  serverOfChannel,
  isServerMuted: (serverId) => {
    const userId = useAuthStore.getState().user?.id;
    if (!userId) return false;
    return voiceCommunity().members[serverId]?.find((member) => member.userId === userId)?.isMuted === true;
  },
  currentUser: () => {
    const user = useAuthStore.getState().user;
    return user ? { id: user.id, avatarUrl: user.avatarUrl ?? null } : null;
  },
  api: {
    channel: { join: channelVoiceApi.join, leave: channelVoiceApi.leave },
    conversation: { join: conversationApi.joinVoice, leave: conversationApi.leaveVoice },
    conversationParticipants: conversationApi.getVoiceParticipants,
    pingConversation: conversationApi.pingVoice,
  },
  createRoom: (options) => new Room(options),
  captureMicrophone: (options) => createLocalAudioTrack(options),
  notices: {
    info: (text) => void useToastStore.getState().info(text),
    error: (text) => void useToastStore.getState().error(text),
    success: (text) => void useToastStore.getState().success(text),
    offer: (text, action) => void useToastStore.getState().show(text, 'error', [action], null),
  },
  translate: (key, values) => t(key, values),
  warn: (message, error) => console.warn(message, error),
  connectTimeoutMs: CONNECT_TIMEOUT_MS,
  webAudioMix: supportsWebAudioMix(),
  noiseSuppressor,
  createStream: (tracks) => new MediaStream(tracks),
});

// Settings that a running session follows: gains and local mutes at once, the output device
// live, the voice mode through the microphone sync, and noise suppression by replacing the
// published track.
useSettingsStore.subscribe((state, previous) => {
  if (useVoiceStore.getState().room === null) return;
  if (
    state.localMutedUsersByServer !== previous.localMutedUsersByServer ||
    state.memberVolumesByServer !== previous.memberVolumesByServer
  ) {
    voiceSession.reapplyRemoteGains();
  }
  if (state.outputDeviceId !== previous.outputDeviceId) void voiceSession.setOutputDevice(state.outputDeviceId);
  if (state.voiceActivationMode !== previous.voiceActivationMode) {
    void voiceSession.voiceActivationModeChanged(state.voiceActivationMode);
  }
  if (state.noiseSuppressionEnabled !== previous.noiseSuppressionEnabled) void voiceSession.noiseSuppressionChanged();
});
