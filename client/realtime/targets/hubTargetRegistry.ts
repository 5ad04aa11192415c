// Where each area plugs its store into the hub events. Areas built later (servers, friends,
// notifications, the voice session) register their part when their module loads; until then
// their events change nothing.
import type { HubEventTargets } from '../events/hubEventTargets';
import { channelMessagesTarget, conversationsTarget, readStateTarget } from '../../chat/chatHubTargets';
import { authTarget, noticeTarget } from './sessionTargets';
import { voiceRosterTarget } from '../../voice/voiceRosterTarget';

let registered: Partial<HubEventTargets> = {};
let defaults: HubEventTargets | null = null;

function builtIn(): HubEventTargets {
  defaults ??= {
    auth: authTarget(),
    notices: noticeTarget(),
    voice: voiceRosterTarget(),
    messages: channelMessagesTarget(),
    readState: readStateTarget(),
    conversations: conversationsTarget(),
  };
  return defaults;
}

export function registerHubTargets(next: Partial<HubEventTargets>): void {
  registered = { ...registered, ...next };
}

export function hubTargets(): HubEventTargets {
  return { ...builtIn(), ...registered };
}
