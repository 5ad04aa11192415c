// A message's text: plain text, mention pills (server channels only) and links that open only
// after the user confirms leaving the app.
import { memo, useMemo } from 'react';
import { useExternalLinkStore } from '../../links/externalLinkStore';
import { contentSegments } from '../contentSegments';
import type { MentionDisplay } from './mentionDisplay';

export const MessageContent = memo(function MessageContent({
  content,
  mentions,
}: {
  content: string;
  /** Null in conversations, where mention tokens stay plain text. */
  mentions: MentionDisplay | null;
}) {
  const segments = useMemo(() => contentSegments(content, mentions), [content, mentions]);
  const requestOpen = useExternalLinkStore((state) => state.requestOpen);
  return (
    <div className="message-content">
      {segments.map((segment, index) => {
        if (segment.kind === 'text') return <span key={index}>{segment.text}</span>;
        if (segment.kind === 'link') {
          return (
            <a
              key={index}
              className="message-content__link"
              href={segment.url}
              rel="noopener noreferrer"
              onClick={(event) => {
                event.preventDefault();
                requestOpen(segment.url, segment.url);
              }}
            >
              {segment.url}
            </a>
          );
        }
        const colour = segment.type === 'role' ? mentions?.roleColour(segment.id) : null;
        return (
          <span
            key={index}
            className={`mention-pill mention-pill--${segment.type}`}
            style={colour ? { color: colour, backgroundColor: `${colour}26` } : undefined}
          >
            @{segment.label}
          </span>
        );
      })}
    </div>
  );
});
