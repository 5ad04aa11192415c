// The right-hand column of the server workspace: the server's channels and categories.
export function ChannelPanel({ serverId }: { serverId: string }) {
  return <nav className="channel-panel" data-server={serverId} />;
}
