// Who is typing in the timeline on screen.
import type { MessageScope } from '../../messages/messageScope';

export function TypingLine({ scope }: { scope: MessageScope }) {
  return <div className="typing-line" data-scope={scope.kind} />;
}
