// Where each area plugs its store into the hub events. The session and the toasts are built in;
// the areas above the hub (messages, conversations, servers, friends, notifications, voice) register
// their part when they are installed; until then their events change nothing.
import type { HubEventTargets } from '../events/hubEventTargets';
import { idleVoiceRoster } from './idleVoiceRoster';
import { authTarget, noticeTarget } from './sessionTargets';

let registered: Partial<HubEventTargets> = {};
let defaults: HubEventTargets | null = null;

function builtIn(): HubEventTargets {
  defaults ??= { auth: authTarget(), notices: noticeTarget(), voice: idleVoiceRoster };
  return defaults;
}

export function registerHubTargets(next: Partial<HubEventTargets>): void {
  registered = { ...registered, ...next };
}

export function hubTargets(): HubEventTargets {
  return { ...builtIn(), ...registered };
}
