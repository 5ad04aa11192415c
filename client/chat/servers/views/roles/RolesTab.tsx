import { UpcomingTab } from '../settings/UpcomingTab';

export function RolesTab({ serverId }: { serverId: string }) {
  return <UpcomingTab key={serverId} />;
}
