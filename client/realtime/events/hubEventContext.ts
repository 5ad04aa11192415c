// Everything a hub event handler may touch, handed in so handlers stay free of module state.
import type { ConversationSummary, FriendsOverview } from '../../account/records';
import type { TranslationParams } from '../../foundation/i18n';
import type { IncomingTyping } from '../typing/incomingTyping';
import type { HubEventTargets } from './hubEventTargets';

/** Service reads and reports that bypass the REST client (authorised fetch). */
export interface HubReloads {
  /** The friends overview, or null when the call failed. */
  friendsOverview(): Promise<FriendsOverview | null>;
  /** One conversation summary, or null when the call failed. */
  conversationSummary(conversationId: string): Promise<ConversationSummary | null>;
  /** Tells the service one notification was read; the outcome is ignored. */
  reportNotificationRead(notificationId: string): void;
}

export interface HubEventContext {
  /** Read at every event, so stores registered after the connection started are reached too. */
  targets(): HubEventTargets;
  subscriptions: {
    leaveChannel(channelId: string): Promise<void>;
    leaveServer(serverId: string): Promise<void>;
  };
  typing: IncomingTyping;
  reloads: HubReloads;
  translate(key: string, params?: TranslationParams): string;
  warn(message: string, error?: unknown): void;
  /** Current time as ISO 8601 text with milliseconds and "Z". */
  nowIso(): string;
}

export type HubEventHandler = (context: HubEventContext, payload: unknown) => void;
