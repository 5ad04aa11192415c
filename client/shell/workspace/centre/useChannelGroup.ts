// While a text channel is on screen the hub delivers its channel-level events (typing, live
// updates); leaving the view leaves the group again.
import { useEffect } from 'react';
import { joinChannel, leaveChannel } from '../../../realtime';

export function useChannelGroup(channelId: string): void {
  useEffect(() => {
    void joinChannel(channelId);
    return () => void leaveChannel(channelId);
  }, [channelId]);
}
