// Whether the user's microphone should be open (deafen, own mute, server mute, push-to-talk) and
// one serial pass that applies it to the room: at most one enable or disable is in flight and
// the last request wins. The user's mute, push-to-talk and voice-mode controls change it here.
import type { Room } from 'livekit-client';
import type { VoiceActivationMode } from '../../foundation/settings/settingsStore';
import { desiredMicrophoneEnabled } from './microphoneState';
import type { ParticipantRecords } from './participantRecords';
import { createSerialPass } from './serialPass';
import type { SessionContext } from './sessionContext';

export interface MicrophoneSyncDeps {
  /** A microphone track is published in the room. */
  published(): boolean;
  participants: ParticipantRecords;
}

export function createMicrophoneSync(context: SessionContext, { published, participants }: MicrophoneSyncDeps) {
  const { deps, store, rooms } = context;
  let applied: boolean | null = null;
  let manualMutePreference = false;
  let pushToTalkPressed = false;

  const desired = () =>
    desiredMicrophoneEnabled({
      isDeafened: store().isDeafened,
      manualMutePreference,
      serverMuted: context.serverMuted(),
      voiceActivationMode: deps.settings().voiceActivationMode,
      pushToTalkPressed,
    });

  const applyMicrophoneState = async (room: Room, enabled: boolean) => {
    if (!published()) {
      applied = false;
      store().setMuted(true);
      participants.setLocalRecordMuted(room);
      return;
    }
    if (enabled === applied) return;
    try {
      await room.localParticipant.setMicrophoneEnabled(enabled);
    } catch (error) {
      deps.warn('[voice] microphone change failed', error);
      return;
    }
    applied = enabled;
    store().setMuted(!enabled);
    const identity = room.localParticipant.identity;
    const record = store().participants.find((p) => p.userId === identity);
    store().updateParticipant(identity, { isMuted: !enabled, isSpeaking: enabled ? (record?.isSpeaking ?? false) : false });
  };

  const pass = createSerialPass(
    async () => {
      if (rooms.current) await applyMicrophoneState(rooms.current, desired());
    },
    () => rooms.current !== null,
  );

  const sync = (): Promise<void> => (rooms.current ? pass.request() : Promise.resolve());

  return {
    desired,
    sync,
    /** For tests: what the pass last applied (null: unknown). */
    applied: () => applied,
    /** The media library opened or closed the microphone itself (a new publication). */
    markApplied: (enabled: boolean) => {
      applied = enabled;
      // A microphone published closed (a rejoin of a muted user) shows as muted at once.
      if (!enabled) store().setMuted(true);
    },
    /** The published microphone is gone: drop a pending pass and what it knew. */
    forget: () => {
      pass.cancelPending();
      applied = null;
    },
    /** A rejoined line keeps the user's own mute from before it was lost. */
    restoreManualMute: (muted: boolean) => {
      manualMutePreference = muted;
      store().setManualMutePreference(muted);
      if (!rooms.current) store().setMuted(muted);
    },
    /** A session ended: the user's own mute and the held key start afresh. */
    resetFlags: () => {
      manualMutePreference = false;
      pushToTalkPressed = false;
      pass.cancelPending();
      applied = null;
      store().setManualMutePreference(false);
      store().setPushToTalkPressed(false);
    },

    toggleMicrophoneMute: async (): Promise<void> => {
      // While a lost line is being rejoined the choice is kept for the rejoin.
      const rejoining = !rooms.current && store().lineState === 'rejoining';
      if (!rooms.current && !rejoining) return;
      if (context.serverMuted()) {
        deps.notices.info(deps.translate('voice.service.serverMutedBlocked'));
        return;
      }
      if (!store().canPublishMicrophone) {
        deps.notices.info(deps.translate('voice.service.noSpeakPermission'));
        return;
      }
      manualMutePreference = !manualMutePreference;
      store().setManualMutePreference(manualMutePreference);
      if (rejoining) store().setMuted(manualMutePreference);
      await sync();
    },

    applyPushToTalkPressed: async (pressed: boolean): Promise<void> => {
      pushToTalkPressed = pressed;
      store().setPushToTalkPressed(pressed);
      if (rooms.current) await sync();
    },

    voiceActivationModeChanged: async (mode: VoiceActivationMode): Promise<void> => {
      if (!rooms.current) return;
      if (mode !== 'push-to-talk') {
        pushToTalkPressed = false;
        store().setPushToTalkPressed(false);
      }
      await sync();
    },

    syncServerVoiceMuteState: async (serverId: string, isMuted: boolean): Promise<void> => {
      if (!rooms.current || context.activeServerId() !== serverId) return;
      if (isMuted) {
        store().setMuted(true);
        deps.notices.info(deps.translate('voice.service.serverMutedStillListening'));
      }
      await sync();
    },
  };
}

export type MicrophoneSync = ReturnType<typeof createMicrophoneSync>;
