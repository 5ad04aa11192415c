// The record that lets a reloaded document rejoin the voice room it was in. It lives in session
// storage, so it survives a reload but not a closed window; storage failures read as no record.
import { VOICE_RESUME_KEY } from '../../account/session';
import type { VoiceScope } from '../voiceStore';

export interface VoiceResumeRecord {
  scope: VoiceScope;
  roomId: string;
  serverId: string | null;
}

/** The stored record when it is usable: a known scope and a non-blank room id. */
export function parseVoiceResumeRecord(raw: string | null): VoiceResumeRecord | null {
  if (raw === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const { scope, roomId, serverId } = value as Record<string, unknown>;
  if (scope !== 'channel' && scope !== 'conversation') return null;
  if (typeof roomId !== 'string' || roomId.trim() === '') return null;
  return { scope, roomId, serverId: typeof serverId === 'string' && serverId !== '' ? serverId : null };
}

export function readVoiceResumeRecord(): VoiceResumeRecord | null {
  try {
    return parseVoiceResumeRecord(sessionStorage.getItem(VOICE_RESUME_KEY));
  } catch {
    return null;
  }
}

export function writeVoiceResumeRecord(record: VoiceResumeRecord): void {
  try {
    sessionStorage.setItem(VOICE_RESUME_KEY, JSON.stringify(record));
  } catch {
    // Without storage a reload simply does not rejoin.
  }
}

export function removeVoiceResumeRecord(): void {
  try {
    sessionStorage.removeItem(VOICE_RESUME_KEY);
  } catch {
    // Nothing stored that could be removed.
  }
}
