// Who is typing in the timeline on screen.
import { useI18n } from '../../../foundation/i18n';
import { useRealtimeStore, type TypingEntry } from '../../../realtime';
import type { MessageScope } from '../../messages/messageScope';
import { typingLine } from '../typingLine';
import './TypingLine.css';

const NOBODY: readonly TypingEntry[] = [];

export function TypingLine({ scope }: { scope: MessageScope }) {
  // Re-render when the language changes; typingLine reads the dictionary itself.
  useI18n();
  const scopeId = scope.kind === 'channel' ? scope.channelId : scope.conversationId;
  const entries = useRealtimeStore((state) => state.typing[scopeId] ?? NOBODY);
  return (
    <div className="typing-line" data-testid="typing-line" aria-live="polite">
      {typingLine(entries)}
    </div>
  );
}
