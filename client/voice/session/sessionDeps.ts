// What the voice session is built from: the store, the settings, the community lookups, the
// service's voice routes, the media library's constructors, notices and the noise suppressor.
import type { AudioCaptureOptions, LocalAudioTrack, Room, RoomOptions } from 'livekit-client';
import type { StoreApi } from 'zustand';
import type { VoiceJoinGrant, VoiceParticipantRecord } from '../../account/records';
import type { VoiceActivationMode } from '../../foundation/settings/settingsStore';
import type { VoiceScope, VoiceStore } from '../voiceStore';
import type { GainSettings } from './effectiveGain';
import type { NoiseSuppressor } from './microphonePipeline';

export interface VoiceSettingsSnapshot extends GainSettings {
  micDeviceId: string | null;
  outputDeviceId: string | null;
  voiceActivationMode: VoiceActivationMode;
  noiseSuppressionEnabled: boolean;
}

export interface VoiceScopeApi {
  join(id: string): Promise<VoiceJoinGrant>;
  leave(id: string): Promise<void>;
}

export interface VoiceSessionDeps {
  store: StoreApi<VoiceStore>;
  settings(): VoiceSettingsSnapshot;
  serverOfChannel(channelId: string): string | null;
  /** The user's own member record in that server is server-muted. */
  isServerMuted(serverId: string): boolean;
  currentUser(): { id: string; avatarUrl: string | null } | null;
  api: Record<VoiceScope, VoiceScopeApi> & {
    conversationParticipants(conversationId: string): Promise<VoiceParticipantRecord[]>;
    pingConversation(conversationId: string): Promise<void>;
  };
  createRoom(options: RoomOptions): Room;
  captureMicrophone(options: AudioCaptureOptions): Promise<LocalAudioTrack>;
  notices: {
    info(text: string): void;
    error(text: string): void;
    success?(text: string): void;
    /** An error notice that stays until dismissed, with one action (a Rejoin). */
    offer?(text: string, action: { label: string; run(): void }): void;
  };
  translate(key: string, values?: Record<string, string>): string;
  warn(message: string, error: unknown): void;
  /** A media server that never answers must not leave the user at "Connecting..." forever. */
  connectTimeoutMs: number;
  webAudioMix: boolean;
  /** Display capture exists here; the browser's own check when not given. */
  isScreenShareSupported?(): boolean;
  /** Denoises the published microphone (the audio graph of the noise suppressor). */
  noiseSuppressor: NoiseSuppressor;
  createStream(tracks: MediaStreamTrack[]): MediaStream;
}
