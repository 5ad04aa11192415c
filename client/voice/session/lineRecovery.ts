// Bringing a lost voice line back without a click: the room the resume record names (the same
// record a reload rejoins from) is joined again with a fresh grant after growing waits, for a
// bounded time; then the user is told and offered a Rejoin. The user's own mute and deafen carry
// over. A leave or a join elsewhere stops it.
import type { VoiceScope } from '../voiceStore';
import { rejoinDelayMs } from './lineRules';
import { readVoiceResumeRecord, removeVoiceResumeRecord } from './resumeRecord';
import type { SessionContext } from './sessionContext';

export interface CarriedPreferences {
  manualMutePreference: boolean;
  isDeafened: boolean;
}

export interface LineRecoveryDeps {
  /** Joins the room again without toasts of its own: true when the line is open again. */
  rejoin(scope: VoiceScope, id: string): Promise<boolean>;
  /** An ordinary join, as the user's click starts it. */
  join(scope: VoiceScope, id: string): Promise<void>;
  /** Puts the user's own mute back before a rejoin publishes the microphone. */
  restoreManualMute(muted: boolean): void;
}

interface Recovery {
  scope: VoiceScope;
  id: string;
  lostAt: number;
  attempt: number;
  carried: CarriedPreferences;
  timer: ReturnType<typeof setTimeout> | null;
}

export function createLineRecovery(context: SessionContext, deps: LineRecoveryDeps) {
  const { deps: session, store } = context;
  let recovery: Recovery | null = null;

  const stop = () => {
    if (recovery?.timer) clearTimeout(recovery.timer);
    recovery = null;
  };

  const giveUp = (current: Recovery) => {
    stop();
    removeVoiceResumeRecord();
    store().resetConnection();
    const text = session.translate('voice.line.gaveUp');
    const action = { label: session.translate('voice.line.rejoin'), run: () => void deps.join(current.scope, current.id) };
    if (session.notices.offer) session.notices.offer(text, action);
    else session.notices.error(text);
  };

  const schedule = (current: Recovery) => {
    const delay = rejoinDelayMs(current.attempt, Date.now() - current.lostAt);
    if (delay === null) return giveUp(current);
    current.timer = setTimeout(() => void attempt(current), delay);
  };

  /** The user's own mute and deafen as the session shows them while it is away (the user may change them). */
  const showCarried = (current: Recovery) => {
    deps.restoreManualMute(current.carried.manualMutePreference);
    store().setDeafened(current.carried.isDeafened);
  };

  const attempt = async (current: Recovery) => {
    current.timer = null;
    current.carried = { manualMutePreference: store().manualMutePreference, isDeafened: store().isDeafened };
    // The record names the room as a reload would find it; without storage, the room that was lost.
    const record = readVoiceResumeRecord();
    const scope = record?.scope ?? current.scope;
    const id = record?.roomId ?? current.id;
    current.attempt += 1;
    showCarried(current);
    const joined = await deps.rejoin(scope, id);
    if (recovery !== current) return;
    if (joined) {
      stop();
      session.notices.success?.(session.translate('voice.line.restored'));
      return;
    }
    showCarried(current);
    schedule(current);
  };

  return {
    /** The line of this room is lost: tell the user and start rejoining. */
    start: (scope: VoiceScope, id: string, carried: CarriedPreferences) => {
      stop();
      const current: Recovery = { scope, id, lostAt: Date.now(), attempt: 0, carried, timer: null };
      recovery = current;
      showCarried(current);
      session.notices.error(session.translate('voice.line.lost'));
      schedule(current);
    },
    stop,
    active: () => recovery !== null,
  };
}

export type LineRecovery = ReturnType<typeof createLineRecovery>;
