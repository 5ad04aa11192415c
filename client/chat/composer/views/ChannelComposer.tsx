// The text box under a channel's timeline.
export function ChannelComposer({ serverId, channelId }: { serverId: string; channelId: string }) {
  return <div className="composer" data-server={serverId} data-channel={channelId} />;
}
