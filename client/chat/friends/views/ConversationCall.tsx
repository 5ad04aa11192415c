// A conversation's call in the conversation centre: the call buttons and chip for the header, and
// the voice row with, while the user is in this call, the in-call strip (who speaks, microphone,
// deafen, leave).
import { useI18n } from '../../../foundation/i18n';
import { UserVoiceControls } from '../../../voice/views/UserVoiceControls';
import type { VoiceParticipant } from '../../../account/records/voiceParticipant';
import { useVoiceStore } from '../../../voice/voiceStore';
import type { ConversationSummary } from '../../../account/records';
import { callConversation, joinConversationCall, leaveConversationCall } from '../conversationCalls';

const EMPTY: readonly VoiceParticipant[] = [];

/** Whether the user's session is this conversation's call, and who is in the call. */
function useConversationCall(conversationId: string) {
  const inThisCall = useVoiceStore(
    (state) => state.activeScope === 'conversation' && state.activeConversationId === conversationId,
  );
  const connecting = useVoiceStore((state) => state.connecting);
  const live = useVoiceStore((state) => state.participants);
  const listed = useVoiceStore((state) => state.conversationParticipants[conversationId] ?? EMPTY);
  // In the call, LiveKit's own list is the freshest, with mute and speaking flags.
  return { inThisCall, connecting, people: inThisCall ? live : listed };
}

export function ConversationCallButtons({ summary }: { summary: ConversationSummary }) {
  const { t } = useI18n();
  const { inThisCall, connecting, people } = useConversationCall(summary.id);
  const isGroup = summary.type === 'group';
  return (
    <>
      {people.length > 0 && (
        <span className="chip" data-testid="conversation-call-count">
          {t('social.inbox.inVoiceCount', { count: people.length })}
        </span>
      )}
      <button
        type="button"
        className="button"
        disabled={connecting}
        onClick={() => void callConversation(summary)}
      >
        {isGroup ? t('social.actions.startGroupCall') : t('social.actions.call')}
      </button>
      {inThisCall ? (
        <button type="button" className="button button--secondary" onClick={() => void leaveConversationCall()}>
          {t('social.actions.leave')}
        </button>
      ) : (
        <button
          type="button"
          className="button button--secondary"
          disabled={connecting}
          onClick={() => void joinConversationCall(summary.id)}
        >
          {t('social.actions.join')}
        </button>
      )}
    </>
  );
}

export function ConversationCallRow({ conversationId }: { conversationId: string }) {
  const { t } = useI18n();
  const { inThisCall, people } = useConversationCall(conversationId);
  const reconnecting = useVoiceStore((state) => state.lineState !== 'open');
  return (
    <>
      <p className="conversation-centre__voice" data-testid="conversation-call-people">
        {people.length === 0
          ? t('social.conversationCenter.noActiveVoice')
          : people
              .map((person) => person.displayName + (person.isMuted ? t('social.conversationCenter.mutedSuffix') : ''))
              .join(', ')}
      </p>
      {inThisCall && (
        <div className="conversation-call-strip" role="region" aria-label={t('social.conversationCenter.inCallStrip')}>
          <span className="conversation-call-strip__label">{t('social.conversationCenter.inCallStrip')}</span>
          {reconnecting && <span className="conversation-call-strip__line">{t('voice.view.chipReconnecting')}</span>}
          <ul className="conversation-call-strip__people">
            {people.map((person) => (
              <li
                key={person.userId}
                className={
                  person.isSpeaking
                    ? 'conversation-call-strip__person conversation-call-strip__person--speaking'
                    : 'conversation-call-strip__person'
                }
                data-speaking={person.isSpeaking}
              >
                {person.displayName}
              </li>
            ))}
          </ul>
          <UserVoiceControls />
        </div>
      )}
    </>
  );
}
