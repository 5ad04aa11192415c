// The reaction picker under a message: the fixed Unicode set, then the custom emoji of the
// scope's source (external ones with their server). Picking toggles and closes; a press outside
// or Escape closes.
import { useEffect, useRef } from 'react';
import { useI18n } from '../../../foundation/i18n';
import type { MessageActionScope } from '../messageActionScope';
import { toggleReaction } from '../messageActions';
import { useMessageActionStore } from '../messageActionStore';
import { useEmojiSourceStore } from '../emojiSourceStore';
import { PICKER_EMOJI } from '../unicodeEmoji';

export function ReactionPicker({ scope, messageId }: { scope: MessageActionScope; messageId: string }) {
  const { t } = useI18n();
  const frame = useRef<HTMLDivElement>(null);
  const { emoji, loading, sourceKey } = useEmojiSourceStore();
  const close = () => useMessageActionStore.getState().closePicker();

  useEffect(() => {
    useEmojiSourceStore.getState().ensure(scope);
  }, [scope]);

  useEffect(() => {
    const onPointer = (event: PointerEvent) => {
      if (frame.current && event.target instanceof Node && !frame.current.contains(event.target)) close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close();
    };
    document.addEventListener('pointerdown', onPointer, true);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPointer, true);
      document.removeEventListener('keydown', onKey);
    };
  }, []);

  const showsCustom = sourceKey === scope.emojiSourceKey;
  return (
    <div className="reaction-picker" ref={frame} role="dialog" aria-label={t('chat.reactionPicker.title')}>
      <p className="reaction-picker__title">{t('chat.reactionPicker.title')}</p>
      <p className="reaction-picker__subtitle">{t('chat.reactionPicker.subtitle')}</p>
      <h3 className="reaction-picker__section">{t('chat.reactionPicker.unicodeTitle')}</h3>
      <div className="reaction-picker__grid" role="group" aria-label={t('chat.reactionPicker.unicodeAria')}>
        {PICKER_EMOJI.map((character) => (
          <button
            key={character}
            type="button"
            className="reaction-picker__emoji"
            aria-label={t('chat.reactionPicker.pickEmoji', { name: character })}
            onClick={() => {
              close();
              void toggleReaction(scope, messageId, { unicodeEmoji: character });
            }}
          >
            {character}
          </button>
        ))}
      </div>
      <h3 className="reaction-picker__section">{t('chat.reactionPicker.customTitle')}</h3>
      {loading || !showsCustom ? (
        <p className="reaction-picker__note">{t('chat.reactionPicker.loading')}</p>
      ) : emoji.length === 0 ? (
        <p className="reaction-picker__note">{t('chat.reactionPicker.empty')}</p>
      ) : (
        <div className="reaction-picker__grid" role="group" aria-label={t('chat.reactionPicker.customAria')}>
          {emoji.map((item) => (
            <button
              key={item.id}
              type="button"
              className="reaction-picker__emoji reaction-picker__emoji--custom"
              aria-label={t('chat.reactionPicker.pickEmoji', { name: item.name })}
              title={item.isExternal && item.sourceServerName ? `${item.name} • ${item.sourceServerName}` : item.name}
              onClick={() => {
                close();
                void toggleReaction(scope, messageId, { customEmojiId: item.id }, item);
              }}
            >
              <img src={item.imageUrl} alt="" />
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
