// The composer's text box: a plain textarea over a mirror that paints each mention span as a pill,
// so the user types freely while mentions stay visible. The mirror scrolls with the textarea.
import { useLayoutEffect, useRef, type KeyboardEvent, type RefObject } from 'react';
import type { MentionSpan } from '../mentionTokens';

export interface ComposerTextBoxProps {
  inputRef: RefObject<HTMLTextAreaElement | null>;
  value: string;
  mentions: readonly MentionSpan[];
  label: string;
  placeholder: string;
  disabled: boolean;
  /** The id of the highlighted suggestion while a suggestion list is open. */
  activeDescendant: string | null;
  listId: string | null;
  /** Distinguishes the message editor's box from the composer's in tests. */
  testId?: string;
  onTextChange(value: string, caret: number): void;
  onCaretMove(caret: number): void;
  onKeyDown(event: KeyboardEvent<HTMLTextAreaElement>): void;
}

const MAX_HEIGHT_PX = 240;

function mirrorPieces(value: string, mentions: readonly MentionSpan[]) {
  const pieces: { text: string; mention: MentionSpan | null }[] = [];
  let at = 0;
  for (const span of [...mentions].sort((a, b) => a.start - b.start)) {
    if (span.start < at || span.end > value.length) continue;
    if (span.start > at) pieces.push({ text: value.slice(at, span.start), mention: null });
    pieces.push({ text: value.slice(span.start, span.end), mention: span });
    at = span.end;
  }
  pieces.push({ text: value.slice(at), mention: null });
  return pieces;
}

export function ComposerTextBox(props: ComposerTextBoxProps) {
  const { inputRef, value, mentions } = props;
  const mirrorRef = useRef<HTMLDivElement>(null);

  // Grow with the text up to a limit, then scroll.
  useLayoutEffect(() => {
    const box = inputRef.current;
    if (!box) return;
    box.style.height = 'auto';
    box.style.height = `${Math.min(box.scrollHeight, MAX_HEIGHT_PX)}px`;
  }, [inputRef, value]);

  const syncScroll = () => {
    if (mirrorRef.current && inputRef.current) mirrorRef.current.scrollTop = inputRef.current.scrollTop;
  };

  return (
    <div className="composer-box">
      <div className="composer-box__mirror" ref={mirrorRef} aria-hidden="true">
        {mirrorPieces(value, mentions).map((piece, index) =>
          piece.mention ? (
            <mark key={index} className={`composer-box__mention composer-box__mention--${piece.mention.type}`}>
              {piece.text}
            </mark>
          ) : (
            <span key={index}>{piece.text}</span>
          ),
        )}
        {/* A trailing line break needs a character after it to take up height. */}
        {'\u200b'}
      </div>
      <textarea
        ref={inputRef}
        className="composer-box__input"
        data-testid={props.testId ?? 'composer-input'}
        // The channel composer is where focus starts when the workspace opens; an editor is not.
        data-start-focus={props.testId ? undefined : ''}
        rows={1}
        value={value}
        aria-label={props.label}
        placeholder={props.placeholder}
        disabled={props.disabled}
        aria-autocomplete="list"
        aria-controls={props.listId ?? undefined}
        aria-activedescendant={props.activeDescendant ?? undefined}
        onChange={(event) => props.onTextChange(event.target.value, event.target.selectionStart)}
        onSelect={(event) => props.onCaretMove(event.currentTarget.selectionStart)}
        onKeyDown={props.onKeyDown}
        onScroll={syncScroll}
      />
    </div>
  );
}
