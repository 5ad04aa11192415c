// The line under a channel's name: its own topic, else the server's focus text (the first text
// channel with a topic, in panel order), else the product's default line.
import { channelsInDisplayOrder } from '../../../chat/servers/channelLayout';
import type { Channel, ChannelCategory } from '../../../chat/servers/serverRecords';

const topicOf = (channel: Channel | undefined) => channel?.topic?.trim() || null;

/** The server's focus text, or null when no text channel has a topic. */
export function serverFocusTopic(categories: readonly ChannelCategory[], channels: readonly Channel[]): string | null {
  const ordered = channelsInDisplayOrder(categories, channels);
  for (const channel of ordered) {
    const topic = channel.type === 'text' ? topicOf(channel) : null;
    if (topic) return topic;
  }
  return null;
}

export function channelSubtitle(
  channel: Channel,
  categories: readonly ChannelCategory[],
  channels: readonly Channel[],
): string | null {
  return topicOf(channel) ?? serverFocusTopic(categories, channels);
}
