// The timeout dialog's presets and how a choice becomes the request the service expects.
import type { TimeoutRequest } from './memberOperations';

export const TIMEOUT_PRESETS = [
  { value: '30', labelKey: 'moderation.timeoutPreset.30m' },
  { value: '60', labelKey: 'moderation.timeoutPreset.1h' },
  { value: '360', labelKey: 'moderation.timeoutPreset.6h' },
  { value: '1440', labelKey: 'moderation.timeoutPreset.24h' },
  { value: '4320', labelKey: 'moderation.timeoutPreset.3d' },
  { value: '10080', labelKey: 'moderation.timeoutPreset.7d' },
  { value: 'custom', labelKey: 'moderation.timeoutPreset.custom' },
] as const;

export const DEFAULT_TIMEOUT_PRESET = '60';

const pad = (value: number) => String(value).padStart(2, '0');

/** A local "YYYY-MM-DDTHH:MM" value for a datetime-local field, 60 minutes from now. */
export function defaultCustomEnd(now: Date = new Date()): string {
  const at = new Date(now.getTime() + 60 * 60_000);
  return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}T${pad(at.getHours())}:${pad(at.getMinutes())}`;
}

/** The request for a choice, or null when the choice is not a valid timeout. */
export function timeoutRequest(
  preset: string,
  customEnd: string,
  reason: string,
  now: Date = new Date(),
): TimeoutRequest | null {
  const trimmed = reason.trim() || null;
  if (preset !== 'custom') {
    if (!/^\d+$/.test(preset)) return null;
    const minutes = Number(preset);
    if (!Number.isSafeInteger(minutes) || minutes <= 0) return null;
    return { durationMinutes: minutes, untilUtc: null, reason: trimmed };
  }
  // A datetime-local value carries no zone: it is the user's local time.
  const end = new Date(customEnd);
  if (!customEnd || Number.isNaN(end.getTime()) || end.getTime() <= now.getTime()) return null;
  return { durationMinutes: null, untilUtc: end.toISOString(), reason: trimmed };
}
