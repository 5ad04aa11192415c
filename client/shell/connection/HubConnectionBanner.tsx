// The connection banner fed by the hub's status; loaded with the signed-in areas, which own it.
import { useHubStatus } from '../root/hubStatus';
import { ConnectionBanner } from './ConnectionBanner';

export default function HubConnectionBanner() {
  return <ConnectionBanner status={useHubStatus()} />;
}
