// Reading the stored settings envelope's state: each field is taken only when it has the type the
// store expects, so a damaged or hand-edited entry falls back to that field's default.
import { isLocalePreference } from '../i18n';
import type { PersistedSettings } from './persistedSettings';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function mutedUsers(value: unknown): Record<string, string[]> | undefined {
  if (!isRecord(value)) return undefined;
  const result: Record<string, string[]> = {};
  for (const [serverId, list] of Object.entries(value)) {
    if (!Array.isArray(list)) continue;
    const ids = [...new Set(list.filter((id): id is string => typeof id === 'string'))];
    if (ids.length > 0) result[serverId] = ids;
  }
  return result;
}

function memberVolumes(value: unknown): Record<string, Record<string, number>> | undefined {
  if (!isRecord(value)) return undefined;
  const result: Record<string, Record<string, number>> = {};
  for (const [serverId, volumes] of Object.entries(value)) {
    if (!isRecord(volumes)) continue;
    const kept: Record<string, number> = {};
    for (const [userId, volume] of Object.entries(volumes)) {
      if (typeof volume !== 'number' || !Number.isFinite(volume)) continue;
      const normalized = Math.min(200, Math.max(0, Math.round(volume)));
      if (normalized !== 100) kept[userId] = normalized;
    }
    if (Object.keys(kept).length > 0) result[serverId] = kept;
  }
  return result;
}

const optionalText = (value: unknown): string | null | undefined =>
  value === null || typeof value === 'string' ? value : undefined;
const finiteNumber = (value: unknown): number | undefined =>
  typeof value === 'number' && Number.isFinite(value) ? value : undefined;

export function sanitizeStoredSettings(stored: unknown): Partial<PersistedSettings> {
  if (!isRecord(stored)) return {};
  const candidate: Partial<Record<keyof PersistedSettings, unknown>> = {
    localePreference: isLocalePreference(stored.localePreference) ? stored.localePreference : undefined,
    micDeviceId: optionalText(stored.micDeviceId),
    outputDeviceId: optionalText(stored.outputDeviceId),
    noiseSuppressionEnabled:
      typeof stored.noiseSuppressionEnabled === 'boolean' ? stored.noiseSuppressionEnabled : undefined,
    inputGain: finiteNumber(stored.inputGain),
    outputVolume: finiteNumber(stored.outputVolume),
    localMutedUsersByServer: mutedUsers(stored.localMutedUsersByServer),
    memberVolumesByServer: memberVolumes(stored.memberVolumesByServer),
    voiceActivationMode:
      stored.voiceActivationMode === 'open-mic' || stored.voiceActivationMode === 'push-to-talk'
        ? stored.voiceActivationMode
        : undefined,
    pushToTalkShortcut:
      typeof stored.pushToTalkShortcut === 'string' && stored.pushToTalkShortcut.trim() !== ''
        ? stored.pushToTalkShortcut
        : undefined,
  };
  return Object.fromEntries(
    Object.entries(candidate).filter(([, value]) => value !== undefined),
  ) as Partial<PersistedSettings>;
}
