// Which timeline a message view shows: a server's text channel or a direct/group conversation.
export type MessageScope =
  { kind: 'channel'; serverId: string; channelId: string } | { kind: 'conversation'; conversationId: string };
