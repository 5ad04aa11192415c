// Older name of the noise suppressor's worklet script, kept so that a graph loading it still gets
// the same "rnnoise-processor". Importing (rather than copying) keeps one registration per scope.
import './rnnoise-worklet.js';
