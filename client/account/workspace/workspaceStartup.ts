// What the workspace does each time it appears (after every sign-in), and what it undoes when it
// goes away. The areas that own servers, notifications, friends, conversations, the hub and voice
// plug their operations in here; until they do, their steps are skipped.
import { conversationApi, friendsApi, loadServerSnapshot, notificationApi, serverApi } from '../api';
import {
  EMPTY_FRIENDS_OVERVIEW,
  EMPTY_NOTIFICATION_CENTER,
  type Channel,
  type ConversationSummary,
  type FriendsOverview,
  type NotificationCenterSnapshot,
  type Server,
  type VoiceParticipantRecord,
} from '../records';

export interface WorkspaceHooks {
  applyNotificationSnapshot(snapshot: NotificationCenterSnapshot): void;
  storeServers(servers: Server[]): void;
  storeFriendsOverview(overview: FriendsOverview): void;
  storeConversations(conversations: ConversationSummary[]): void;
  storeConversationVoiceParticipants(conversationId: string, participants: VoiceParticipantRecord[]): void;
  /** Starts the hub connection; resolves when it is up or has given up. */
  startHub(): Promise<void>;
  /** Resumes an interrupted voice session among what was loaded; true when one was resumed. */
  resumeVoice(loaded: { servers: Server[]; conversations: ConversationSummary[] }): Promise<boolean>;
  /** Selects the server and adds it to the hub's wanted servers, before its snapshot loads. */
  selectServer(server: Server): void;
  /** Selects a channel after the server's snapshot arrived. */
  selectChannel(channel: Channel): void;
  resetNotifications(): void;
  stopHub(): Promise<void>;
}

const noHooks: WorkspaceHooks = {
  applyNotificationSnapshot: () => undefined,
  storeServers: () => undefined,
  storeFriendsOverview: () => undefined,
  storeConversations: () => undefined,
  storeConversationVoiceParticipants: () => undefined,
  startHub: async () => undefined,
  resumeVoice: async () => false,
  selectServer: () => undefined,
  selectChannel: () => undefined,
  resetNotifications: () => undefined,
  stopHub: async () => undefined,
};

let hooks: WorkspaceHooks = noHooks;

export function registerWorkspaceHooks(next: Partial<WorkspaceHooks>): void {
  hooks = { ...hooks, ...next };
}

export function resetWorkspaceHooksForTesting(): void {
  hooks = noHooks;
}

async function loadConversations(): Promise<ConversationSummary[]> {
  try {
    const conversations = await conversationApi.getAll();
    const list = Array.isArray(conversations) ? conversations : [];
    await Promise.all(
      list.map(async (conversation) => {
        try {
          const participants = await conversationApi.getVoiceParticipants(conversation.id);
          hooks.storeConversationVoiceParticipants(conversation.id, Array.isArray(participants) ? participants : []);
        } catch {
          // One conversation's roster failing leaves the others.
        }
      }),
    );
    return list;
  } catch {
    return [];
  }
}

/** Opens the first server: selects it, loads its snapshot, then selects its first text channel. */
export async function openServer(server: Server): Promise<void> {
  hooks.selectServer(server);
  const channels = await loadServerSnapshot(server.id);
  const firstText = [...channels]
    .filter((channel) => channel.type === 'text')
    .sort((a, b) => a.position - b.position)[0];
  if (firstText) hooks.selectChannel(firstText);
}

// The start-up load of the workspace now showing (settled when none runs). What opens a server
// on its own, such as an invite arriving with the launch address, waits for it: else the server
// list, read before the join, would replace the joined server, and the first server would be
// opened over it.
let runningStartup: Promise<void> = Promise.resolve();

/** Resolves once the workspace's start-up load, when one runs, has ended. */
export function workspaceStartupSettled(): Promise<void> {
  return runningStartup;
}

/** Runs the start-up load; failures end it early but never throw. */
export function startWorkspace(): Promise<void> {
  const run = loadWorkspace();
  runningStartup = run;
  return run;
}

async function loadWorkspace(): Promise<void> {
  const serversRead = serverApi.getAll();
  const notificationsRead = notificationApi.getCenter().catch(() => EMPTY_NOTIFICATION_CENTER);
  const friendsRead = friendsApi.getOverview().catch(() => EMPTY_FRIENDS_OVERVIEW);
  const conversationsRead = loadConversations();

  const [friends, conversations] = await Promise.all([friendsRead, conversationsRead]);
  hooks.storeFriendsOverview(friends);
  hooks.storeConversations(conversations);

  let servers: Server[];
  try {
    const answer = await serversRead;
    servers = Array.isArray(answer) ? answer : [];
  } catch (error) {
    console.warn('[app] server list could not be loaded', error);
    hooks.storeServers([]);
    return;
  }
  hooks.applyNotificationSnapshot(await notificationsRead);
  hooks.storeServers(servers);
  await hooks.startHub();

  const resumed = await hooks.resumeVoice({ servers, conversations }).catch(() => false);
  if (!resumed && servers.length > 0) {
    try {
      await openServer(servers[0]);
    } catch (error) {
      console.warn('[app] first server could not be opened', error);
    }
  }
}

export async function stopWorkspace(): Promise<void> {
  hooks.resetNotifications();
  await hooks.stopHub().catch(() => undefined);
}
