// The reaction picker under a message: the fixed Unicode set, then the custom emoji of the
// scope's source (external ones with their server). Each set is a keyboard grid: focus starts on
// the first emoji, arrow keys move, Enter picks. Picking toggles and closes; a press outside or
// Escape closes, and focus goes back to the message's reaction button.
import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { useI18n } from '../../../foundation/i18n';
import { gridMove, gridRows } from '../../../ui/focus/gridKeys';
import { useOverlay } from '../../../ui/overlays/overlayLayer';
import type { MessageActionScope } from '../messageActionScope';
import { toggleReaction } from '../messageActions';
import { useMessageActionStore } from '../messageActionStore';
import { useEmojiSourceStore } from '../emojiSourceStore';
import { PICKER_EMOJI } from '../unicodeEmoji';

/** Emoji per row; the style sheet lays each row out in as many columns. */
const COLUMNS = 8;

export function ReactionPicker({ scope, messageId }: { scope: MessageActionScope; messageId: string }) {
  const { t } = useI18n();
  const frame = useRef<HTMLDivElement>(null);
  const { emoji, loading, sourceKey } = useEmojiSourceStore();
  const close = () => useMessageActionStore.getState().closePicker();
  useOverlay(frame, {
    onClose: close,
    initialFocus: () => frame.current?.querySelector<HTMLElement>('.reaction-picker__emoji'),
  });

  useEffect(() => {
    useEmojiSourceStore.getState().ensure(scope);
  }, [scope]);

  useEffect(() => {
    const onPointer = (event: PointerEvent) => {
      if (frame.current && event.target instanceof Node && !frame.current.contains(event.target)) close();
    };
    document.addEventListener('pointerdown', onPointer, true);
    return () => document.removeEventListener('pointerdown', onPointer, true);
  }, []);

  const showsCustom = sourceKey === scope.emojiSourceKey;
  return (
    <div className="reaction-picker" ref={frame} role="dialog" aria-label={t('chat.reactionPicker.title')}>
      <p className="reaction-picker__title">{t('chat.reactionPicker.title')}</p>
      <p className="reaction-picker__subtitle">{t('chat.reactionPicker.subtitle')}</p>
      <h3 className="reaction-picker__section">{t('chat.reactionPicker.unicodeTitle')}</h3>
      <EmojiGrid
        label={t('chat.reactionPicker.unicodeAria')}
        cells={PICKER_EMOJI.map((character) => ({
          key: character,
          label: t('chat.reactionPicker.pickEmoji', { name: character }),
          content: character,
          pick: () => {
            close();
            void toggleReaction(scope, messageId, { unicodeEmoji: character });
          },
        }))}
      />
      <h3 className="reaction-picker__section">{t('chat.reactionPicker.customTitle')}</h3>
      {loading || !showsCustom ? (
        <p className="reaction-picker__note">{t('chat.reactionPicker.loading')}</p>
      ) : emoji.length === 0 ? (
        <p className="reaction-picker__note">{t('chat.reactionPicker.empty')}</p>
      ) : (
        <EmojiGrid
          label={t('chat.reactionPicker.customAria')}
          custom
          cells={emoji.map((item) => ({
            key: item.id,
            label: t('chat.reactionPicker.pickEmoji', { name: item.name }),
            title: item.isExternal && item.sourceServerName ? `${item.name} • ${item.sourceServerName}` : item.name,
            content: <img src={item.imageUrl} alt="" />,
            pick: () => {
              close();
              void toggleReaction(scope, messageId, { customEmojiId: item.id }, item);
            },
          }))}
        />
      )}
    </div>
  );
}

interface EmojiCell {
  key: string;
  label: string;
  title?: string;
  content: ReactNode;
  pick: () => void;
}

/** One set of emoji as a grid with a single tab stop that the arrow keys move. */
function EmojiGrid({ label, cells, custom = false }: { label: string; cells: EmojiCell[]; custom?: boolean }) {
  const grid = useRef<HTMLDivElement>(null);
  const [current, setCurrent] = useState(0);
  const stop = Math.min(current, cells.length - 1);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const next = gridMove(event.key, event.ctrlKey, stop, cells.length, COLUMNS);
    if (next === null) return;
    event.preventDefault();
    setCurrent(next);
    grid.current?.querySelectorAll<HTMLElement>('[data-cell]')[next]?.focus();
  };

  return (
    <div className="reaction-picker__grid" role="grid" aria-label={label} ref={grid} onKeyDown={onKeyDown}>
      {gridRows(cells, COLUMNS).map((row, rowIndex) => (
        <div className="reaction-picker__row" role="row" key={rowIndex}>
          {row.map((cell, column) => {
            const index = rowIndex * COLUMNS + column;
            return (
              <div role="gridcell" key={cell.key}>
                <button
                  type="button"
                  data-cell=""
                  tabIndex={index === stop ? 0 : -1}
                  className={custom ? 'reaction-picker__emoji reaction-picker__emoji--custom' : 'reaction-picker__emoji'}
                  aria-label={cell.label}
                  title={cell.title}
                  onFocus={() => setCurrent(index)}
                  onClick={cell.pick}
                >
                  {cell.content}
                </button>
              </div>
            );
          })}
        </div>
      ))}
    </div>
  );
}
