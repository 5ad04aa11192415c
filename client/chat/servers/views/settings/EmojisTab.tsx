import { UpcomingTab } from './UpcomingTab';

export function EmojisTab({ serverId }: { serverId: string }) {
  return <UpcomingTab key={serverId} />;
}
