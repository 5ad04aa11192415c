// One channel of the panel: its mark, name, unread and mention badges, and for a voice channel
// the people connected to it.
import { useI18n } from '../../../../foundation/i18n';
import { useVoiceStore } from '../../../../voice/voiceStore';
import type { VoiceParticipant } from '../../../../account/records/voiceParticipant';
import { channelRoster } from '../../../../voice/views/rosterRules';
import { VoiceRoster } from './VoiceRoster';
import { useReadStateStore } from '../../../messages/readStateStore';
import { showsUnread } from '../../serverActions';
import type { Channel } from '../../serverRecords';
import { mentionBadgeText, useChannelMentionCount } from './mentionCounts';

const NO_PARTICIPANTS: readonly VoiceParticipant[] = [];

export interface ChannelRowProps {
  channel: Channel;
  categoryId: string | null;
  active: boolean;
  dropEdge: 'before' | 'after' | null;
  dragged: boolean;
  onSelect(channel: Channel): void;
  onContextMenu(event: React.MouseEvent, channel: Channel): void;
  onPointerDown(event: React.PointerEvent, channel: Channel): void;
}

export function ChannelRow({
  channel,
  categoryId,
  active,
  dropEdge,
  dragged,
  onSelect,
  onContextMenu,
  onPointerDown,
}: ChannelRowProps) {
  const { t } = useI18n();
  const isVoice = channel.type === 'voice';
  const unreadCount = useReadStateStore((state) => state.counts[channel.id] ?? 0);
  const unread = !isVoice && showsUnread(unreadCount, channel.id, active ? channel.id : null);
  const mentions = useChannelMentionCount(channel.id);
  // The connected channel shows the live room; the others their hub-fed lists.
  const participants = useVoiceStore((state) => (isVoice ? channelRoster(state, channel.id) : NO_PARTICIPANTS));
  const connectedHere = useVoiceStore(
    (state) => state.activeScope === 'channel' && state.activeChannelId === channel.id,
  );

  const classes = [
    'channel-row',
    active ? 'channel-row--active' : '',
    unread ? 'channel-row--unread' : '',
    dragged ? 'channel-row--dragged' : '',
    dropEdge ? `channel-row--drop-${dropEdge}` : '',
    categoryId ? 'channel-row--nested' : '',
  ]
    .filter(Boolean)
    .join(' ');

  return (
    <li className="channel-tree__item">
      <button
        type="button"
        className={classes}
        data-testid={`channel-row-${channel.id}`}
        data-row-kind="channel"
        data-row-id={channel.id}
        data-row-category={categoryId ?? ''}
        data-tree-row=""
        data-voice-drop={isVoice ? channel.id : undefined}
        aria-current={active ? 'true' : undefined}
        title={channel.topic ?? undefined}
        onClick={() => onSelect(channel)}
        onContextMenu={(event) => onContextMenu(event, channel)}
        onPointerDown={(event) => onPointerDown(event, channel)}
      >
        <span className="channel-row__mark" aria-hidden="true">
          {isVoice ? <VoiceMark /> : '#'}
        </span>
        <span className="channel-row__name">{channel.name}</span>
        {isVoice && participants.length > 0 && <span className="channel-row__count">{participants.length}</span>}
        {connectedHere && !active && (
          <span className="channel-row__connected">{t('channelSidebar.voice.connected')}</span>
        )}
        {unread && (
          <span
            className="channel-row__unread"
            data-testid={`channel-unread-${channel.id}`}
            aria-label={t('notifications.center.unreadCount', { count: unreadCount })}
            title={t('notifications.center.unreadCount', { count: unreadCount })}
          />
        )}
        {mentions > 0 && (
          <span className="channel-row__mentions" data-testid={`channel-mentions-${channel.id}`}>
            {mentionBadgeText(mentions)}
          </span>
        )}
      </button>
      {isVoice && (
        <VoiceRoster
          serverId={channel.serverId}
          channelId={channel.id}
          people={participants}
          connected={connectedHere}
        />
      )}
    </li>
  );
}

function VoiceMark() {
  return (
    <svg width="14" height="14" viewBox="0 0 16 16" fill="currentColor" focusable="false">
      <path d="M8 1.5 4.5 5H2v6h2.5L8 14.5z" />
      <path d="M10.5 5.2a3.5 3.5 0 0 1 0 5.6l-.8-.9a2.3 2.3 0 0 0 0-3.8zM12.2 3.3a6 6 0 0 1 0 9.4l-.8-.9a4.8 4.8 0 0 0 0-7.6z" />
    </svg>
  );
}
