// The four presence values in picker order, with how each is labelled and coloured.
import type { HubStatus } from '../realtimeStore';

export type PresenceValue = 'online' | 'idle' | 'dnd' | 'offline';

export const PRESENCE_VALUES: readonly PresenceValue[] = ['online', 'idle', 'dnd', 'offline'];

export function isPresenceValue(value: unknown): value is PresenceValue {
  return typeof value === 'string' && (PRESENCE_VALUES as readonly string[]).includes(value);
}

/** Another user's status as shown: anything unknown is offline. */
export function normalisePresence(value: unknown): PresenceValue {
  return isPresenceValue(value) ? value : 'offline';
}

export const PRESENCE_LABEL_KEYS: Readonly<Record<PresenceValue, string>> = {
  online: 'presence.online',
  idle: 'presence.idle',
  dnd: 'presence.dnd',
  offline: 'presence.offline',
};

export const PRESENCE_COLOURS: Readonly<Record<PresenceValue, string>> = {
  online: '#7bd3ff',
  idle: '#f6c760',
  dnd: '#ff8f8f',
  offline: '#8e97ab',
};

/** The picker's own labels, fixed in Turkish whatever the interface language. */
export const PRESENCE_PICKER_LABELS: Readonly<Record<PresenceValue, string>> = {
  online: 'Çevrim içi',
  idle: 'Dışarıda',
  dnd: 'Meşgul',
  offline: 'Çevrim dışı',
};

/** The user's own status as others see it: offline whenever the hub is not live. */
export function ownShownStatus(hubStatus: HubStatus, preference: PresenceValue): PresenceValue {
  return hubStatus === 'disconnected' || hubStatus === 'error' ? 'offline' : preference;
}
