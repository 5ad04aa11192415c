// The user's own screen share in the voice session's room: start with the chosen profile, stop,
// restart (which opens the platform's source picker again), and the share list rebuilt from the
// room after every change, so the store follows the room rather than the calls.
import { Track, type Room } from 'livekit-client';
import type { StoreApi } from 'zustand';
import { screenShareCaptureOptions, screenSharePublishOptions } from '../screenShareProfile';
import type { VoiceParticipant } from '../../account/records/voiceParticipant';
import type { VoiceStore } from '../voiceStore';
import { screenSharesOf } from './screenShareList';

export interface ScreenShareDeps {
  store: StoreApi<VoiceStore>;
  room(): Room | null;
  notices: { info(text: string): void; error(text: string): void; success?(text: string): void };
  translate(key: string, values?: Record<string, string>): string;
  warn(message: string, error: unknown): void;
  isSupported(): boolean;
}

/** The picker was closed or capture refused: the user chose not to share. */
const isDeclined = (error: unknown) => {
  const name = typeof error === 'object' && error !== null ? (error as { name?: unknown }).name : undefined;
  return name === 'AbortError' || name === 'NotAllowedError';
};

export function createScreenShareControl(deps: ScreenShareDeps) {
  const store = () => deps.store.getState();

  const refresh = (room: Room): void => {
    // The platform's own "stop sharing" ends only the video; its audio must not go on alone.
    const local = room.localParticipant;
    const strayAudio = local.getTrackPublication(Track.Source.ScreenShareAudio);
    if (strayAudio?.track && !local.getTrackPublication(Track.Source.ScreenShare)) {
      void local
        .unpublishTrack(strayAudio.track, true)
        .catch((error: unknown) => deps.warn('[voice] share audio unpublish failed', error));
    }
    const shares = screenSharesOf(room, deps.translate);
    store().setScreenShares(shares);
    const byUser = new Map(shares.map((share) => [share.userId, share]));
    for (const person of store().participants) {
      const share = byUser.get(person.userId);
      const fields: Pick<VoiceParticipant, 'isScreenSharing' | 'screenShareLabel'> = {
        isScreenSharing: share !== undefined,
        screenShareLabel: share?.surfaceLabel ?? null,
      };
      if (person.isScreenSharing !== fields.isScreenSharing || person.screenShareLabel !== fields.screenShareLabel) {
        store().updateParticipant(person.userId, fields);
      }
    }
  };

  const start = async (silent: boolean): Promise<void> => {
    const room = deps.room();
    const state = store();
    if (!room || state.activeChannelId === null) {
      deps.notices.info(deps.translate('voice.screenShare.requireVoice'));
      return;
    }
    if (!state.canShareScreen) {
      deps.notices.info(deps.translate('voice.screenShare.notAllowed'));
      return;
    }
    if (!deps.isSupported()) {
      deps.notices.error(deps.translate('voice.screenShare.unsupported'));
      return;
    }
    state.setScreenShareStarting(true);
    try {
      const preferences = state.screenSharePreferences;
      // The platform shows its source picker here (the desktop host captures the whole screen).
      await room.localParticipant.setScreenShareEnabled(
        true,
        screenShareCaptureOptions(preferences),
        screenSharePublishOptions(preferences),
      );
      if (room !== deps.room()) return;
      refresh(room);
      store().setActiveScreenShare(room.localParticipant.identity);
      if (!silent) (deps.notices.success ?? deps.notices.info)(deps.translate('voice.screenShare.started'));
    } catch (error) {
      if (!isDeclined(error)) {
        deps.warn('[voice] screen share failed', error);
        deps.notices.error(deps.translate('voice.screenShare.startFailed'));
      }
      if (room === deps.room()) refresh(room);
    } finally {
      store().setScreenShareStarting(false);
    }
  };

  const stop = async (silent: boolean): Promise<void> => {
    const room = deps.room();
    if (!room) return;
    const local = room.localParticipant;
    if (!local.isScreenShareEnabled && !local.getTrackPublication(Track.Source.ScreenShare)) {
      refresh(room);
      return;
    }
    try {
      await local.setScreenShareEnabled(false);
    } catch (error) {
      deps.warn('[voice] screen share stop failed', error);
    }
    refresh(room);
    if (!silent) deps.notices.info(deps.translate('voice.screenShare.stopped'));
  };

  const restart = async (): Promise<void> => {
    await stop(true);
    await start(true);
  };

  return { refresh, start, stop, restart, isSupported: () => deps.isSupported() };
}

export type ScreenShareControl = ReturnType<typeof createScreenShareControl>;
